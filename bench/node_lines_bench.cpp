// A line from one node to another among 8 doors' peer sockets: each door's
// side waits in poll on its own descriptors, as the door's one wait does, and
// serves what wakes it; the sender sends the line and waits for the receipt.
// p50 and p99 of the round trip over the iterations are reported.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "monitor/live_node.hpp"
#include "monitor/monitor_socket.hpp"

namespace {

constexpr int kDoors = 8;

// One door's wait: poll on the node's descriptors and a stop descriptor.
void ServeUntilStopped(hw::LiveNode& node, int stopFd) {
  for (;;) {
    std::vector<pollfd> fds(hw::WaitSource::kMaxPollFds + 1);
    fds.resize(node.PollFds(std::span<pollfd>(fds.data(), hw::WaitSource::kMaxPollFds)));
    fds.push_back({.fd = stopFd, .events = POLLIN, .revents = 0});
    if (poll(fds.data(), fds.size(), -1) <= 0) continue;
    if (fds.back().revents != 0) return;
    node.Serve();
    node.Inbox().clear();
  }
}

void BM_LineBetweenNodes(benchmark::State& state) {
  hwbench::ScratchDir dir;
  const std::string folder = dir.Path() + "/monitor";
  std::vector<std::unique_ptr<hw::LiveNode>> nodes;
  for (int n = 2; n <= kDoors; ++n) {
    std::string why;
    const int fd = hw::ListenForPeers(folder, n, &why);
    if (fd < 0) {
      state.SkipWithError(why.c_str());
      return;
    }
    nodes.push_back(std::make_unique<hw::LiveNode>(n, fd, hw::PeerSocketPath(folder, n)));
  }
  const int stopFd = eventfd(0, EFD_CLOEXEC);
  std::vector<std::thread> doors;
  for (auto& node : nodes) doors.emplace_back(ServeUntilStopped, std::ref(*node), stopFd);

  const std::string line = hw::EncodeNote({.fromNode = 1, .fromCaller = "ANN", .text = "hello"});
  std::vector<double> micros;
  int to = 2;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    hw::PeerQuery query(folder, 1, line, {to});
    while (!query.Done()) {
      std::vector<pollfd> fds(hw::WaitSource::kMaxPollFds);
      fds.resize(query.PollFds(fds));
      poll(fds.data(), fds.size(), 1000);
      query.Serve();
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    to = to == kDoors ? 2 : to + 1;
  }
  const uint64_t one = 1;
  (void)!write(stopFd, &one, sizeof one);
  for (auto& door : doors) door.join();
  close(stopFd);
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_LineBetweenNodes)->Iterations(2000)->UseRealTime();

}  // namespace
