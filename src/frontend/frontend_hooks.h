#pragma once

// Joins the front end to the shell: the menu scenes, the start
// of a stage file, the name entry and the file dialogs, and the player
// data's parts of the start-up.
void InstallFrontEnd();
