/*
 * Installs the front end, then returns the player's result as exit status.
 */
#include "app/app.h"
#include "frontend/frontend_hooks.h"

int main(int argc, char** argv) {
  InstallFrontEnd();
  return PlayerMain(argc, argv);
}
