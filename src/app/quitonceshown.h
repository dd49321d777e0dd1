#pragma once

// For the start-up measurements (bench/startup.sh): with
// SALTMERE_QUIT_WHEN_SHOWN set, the program ends in the event loop's first
// pass, its window shown, and says on standard error when that was
// ("saltmere-shown-at NS", nanoseconds of the clock `date +%s%N` reads), so
// that the time to the window is measured apart from the time to exit.
// In a file of its own: the plain window of the bench links it alone.
void quitOnceShown();
