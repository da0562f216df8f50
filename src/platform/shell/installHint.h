// What to run when the game's data or its registry entry is missing: said on standard error
// beside the game's own box, so that whoever started the game can mend the installation.
#pragma once

// The registry has no installation of the game.
void SayRegistryNotSetUp();
// A file of the data tree could not be read (name as the loader had it); said once a run,
// however many files are missing.
void SayDataMissing(const char* name);
