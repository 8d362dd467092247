#pragma once

// Creates the four windows once, in their fixed order; the first is the main window.
void CreateForms();
void DestroyForms();
// SIGTERM and SIGINT end the program cleanly: anything pending is rolled back,
// both attachments are detached and the message loop returns, so the program
// exits with status 0. Needs the application object.
void EndOnSignals();
// The whole program: application object, windows, message loop. Returns 0.
int RunKandrell(int argc, char **argv);
