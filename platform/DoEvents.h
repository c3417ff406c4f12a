#pragma once

#include <functional>

// One pass of pending window events: what the long operations call between
// their steps so the window repaints and other commands can run.
void DoEvents();

// A pass only when the last one is a few milliseconds old: for loops whose
// steps are too short to pay for a full pass each time.
void DoEventsThrottled();

// Lets a benchmark observe every pass (nullptr to stop).
void SetDoEventsObserver(std::function<void()> observer);
