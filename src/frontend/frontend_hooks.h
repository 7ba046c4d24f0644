#pragma once

// Joins the libraries above the shell to it: the flow commands to the
// world's executor tables, the menu scenes, the start of a stage file, the
// name entry and the file dialogs, and the player data's parts of the
// start-up.
void InstallFrontEnd();
