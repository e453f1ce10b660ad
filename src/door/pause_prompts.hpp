#pragma once
// The ready-made pause prompts and the top-ten offer.
#include <string>

#include "screen/door.hpp"

namespace hw {

void PressEnter(Door& door);
void ContinueOrExit(Door& door);
void AskTopTen(Door& door, const std::string& ask);

}  // namespace hw
