/*
 * Hands control to `run_client`, whose return value becomes the process exit status.
 */
#include "gtk/startup.h"

int main() { return vexo::run_client(); }
