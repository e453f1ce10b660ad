// The program's entry: runs the trivia game as a door.
#include "door/program.hpp"
#include "game/game_main.hpp"

int main(int argc, char** argv) { return hw::RunDoor(argc, argv, zq::GameMain); }
