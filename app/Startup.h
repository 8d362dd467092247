#pragma once

// Creates the four windows once, in their fixed order; the first is the main window.
void CreateForms();
void DestroyForms();
// The whole program: application object, windows, message loop. Returns 0.
int RunKandrell(int argc, char **argv);
