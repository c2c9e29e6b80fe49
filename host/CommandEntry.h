// Where the kaltro program hands over: the command library and its one
// entry, which does all the command does but the answers the program gives
// itself (host/CommandFront.cpp).
#pragma once

#define KALTRO_COMMAND_LIBRARY "libkaltro_command.so"
#define KALTRO_COMMAND_ENTRY "kaltro_command_main"

extern "C" int kaltro_command_main(int argc, char** argv);
