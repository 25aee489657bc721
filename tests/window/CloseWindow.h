#pragma once
// Closes another process's window the way a window manager does when the player clicks
// its close button (WM_DELETE_WINDOW). False when that process has no window on the display.

bool closeWindowOf(long pid);
