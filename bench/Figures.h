#pragma once

#include <QString>

class BenchReport;

// Each figure measures the program next to its baseline in the same run and
// adds its rows to the report. `scratch` is a folder for the figure's files.
void ConversionOverheadFigure(BenchReport& report, const QString& scratch);
void FolderScanFigure(BenchReport& report, const QString& scratch);
void ListAtScaleFigure(BenchReport& report);
void StartUpFigure(BenchReport& report);
void CostPerItemFigure(BenchReport& report, const QString& scratch);
void CoverMemoryFigure(BenchReport& report, const QString& scratch);
void CommentMemoryFigure(BenchReport& report, const QString& scratch);

// The child process of the list memory figure: a window with `rows` rows.
int ListMemoryChild(int rows);
// The child process of the cover and comment memory figures: one run over
// `source`, in a work folder and an output folder under `scratch`; with
// `lostLyrics`, its LYRICS value is to be named as lost.
int CoverMemoryChild(const QString& source, const QString& scratch, bool lostLyrics = false);
