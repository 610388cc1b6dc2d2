/*
 * Entry point; desktop_main ends the process itself and does not return.
 */
#include "app/startup.h"

int main() { vendaro::app::desktop_main(); }
