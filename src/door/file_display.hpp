#pragma once
// Showing text and ANSI screen files to the caller and the sysop.
#include <cstdint>
#include <string>

#include "screen/door.hpp"

namespace hw {

// name is trimmed in place. afterMode 1: PressEnter; 2: wait for a stop key.
// abortable 1: the caller's Q, X or blank, or any sysop key, stops early.
void ShowFile(Door& door, std::string& name, int16_t afterMode, int16_t abortable);
void ShowFile(Door& door, const std::string& name, int16_t afterMode, int16_t abortable);
// startMode 1: clear first; 2: lines through DisplayText. Pages after 21 lines.
void ShowAnsiFile(Door& door, std::string& name, int16_t afterMode, int16_t startMode);
void ShowAnsiFile(Door& door, const std::string& name, int16_t afterMode, int16_t startMode);

}  // namespace hw
