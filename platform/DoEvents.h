#pragma once

#include <functional>

// One pass of pending window events: what the long operations call between
// their steps so the window repaints and other commands can run.
void DoEvents();

// Lets a benchmark observe every pass (nullptr to stop).
void SetDoEventsObserver(std::function<void()> observer);
