// The league folder's own files as any bytes (league.conf, state.json,
// roster.json, hub.conf, a kept snapshot, a flow file): each is read, or
// refused with the league's own error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.hpp"
#include "league/board.hpp"
#include "league/hub.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/mailer_handoff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Clear();
  const int which = in.Byte() % 5;
  static const char* const kNames[] = {"league.conf", "roster.json", "hub.conf", "kept.json",
                                       "00010064.flo"};
  scratch.Write(kNames[which], in.Rest());
  try {
    switch (which) {
      case 0:
        league::LoadBoardSettings(scratch.Path());
        break;
      case 1:
        league::LoadRoster(scratch.Path());
        break;
      case 2:
        league::LoadHubSettings(scratch.Path());
        break;
      case 3:
        if (auto k = league::ReadJsonFile(scratch.File("kept.json"))) {
          if (k->contains("snapshot")) (void)league::SnapshotFromJson(k->at("snapshot"));
        }
        break;
      default:
        league::StillListed(scratch.File("00010064"), "/x");
    }
  } catch (const league::LeagueError&) {
  } catch (const hw::RuntimeError&) {
  }
  return 0;
}
