// Stand-in for the front end's file lookup until it is on main (same signature).
#pragma once

// The full path of a front-end file of a directory kind (0 "data\select" bmp, 1 buttons,
// 2 movies rle, 3 "data\hud" bmp, 4 control buttons, 5 "data\select\control" bmp) when it
// exists, else the bare name; one buffer shared by all calls.
const char* GetFrontEndFilePath(int kind, const char* name);
