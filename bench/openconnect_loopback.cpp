// Launch-monitor server over loopback: N clients at once, each sending shots
// and waiting for each reply. Reports shots per second and the 99th-percentile
// reply latency.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "openconnect/server.hpp"

namespace {

// Every client sends these same bytes each time, with no terminator after the closing brace.
const std::string shot =
    R"({"DeviceID":"Bench","Units":"Yards","ShotNumber":1,)"
    R"("ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true},)"
    R"("BallData":{"Speed":148.2,"HLA":-1.3,"VLA":11.8,"BackSpin":2650,"SideSpin":-310,"CarryDistance":262.4},)"
    R"("ClubData":{"Speed":102.5,"AngleOfAttack":-1.2,"Path":2.1,"FaceToTarget":0.4}})";
// Only its length is used: run_client counts bytes and does not compare the text. If the server's
// answer changes length, this must follow, or a client stops too early or waits for bytes that
// never come.
const std::string reply = R"({"Code":200,"Message":"Shot received successfully"})";
constexpr int shots_per_client = 50;

// Takes the port in host byte order and returns a connected socket that the caller must close. A
// failed connection ends the whole program.
int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    // Without this, TCP may hold back small writes to group them, and that delay would show up in
    // the latencies.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Sends shots one after the other, each time waiting for the whole reply.
void run_client(int fd, std::vector<double>& latencies_us) {
    char buf[256];
    for (int i = 0; i < shots_per_client; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE. A
        // partial send aborts as well.
        if (::send(fd, shot.data(), shot.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(shot.size())) std::abort();
        std::size_t got = 0;
        // TCP may deliver the reply in pieces, so bytes are added up until it is whole; 0 means
        // the server closed the connection.
        while (got < reply.size()) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) std::abort();
            got += static_cast<std::size_t>(n);
        }
        const auto t1 = std::chrono::steady_clock::now();
        latencies_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
}

void BM_LoopbackShots(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    // Port 0 lets the system pick a free one, which local_address() then reports.
    auto server = openconnect::Server::start("127.0.0.1:0");
    if (!server) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) fds.push_back(connect_to(server->local_address().port));
    // connect() can succeed before the server has accepted the client, so wait for its own count,
    // for 10 s at most, to keep admission out of the timing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server->client_count() != static_cast<std::size_t>(clients)) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("les clients n'ont pas tous été admis");
            for (int fd : fds) ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // One list per client, so the threads append without a lock; the lists keep growing over all
    // iterations.
    std::vector<std::vector<double>> latencies(clients);
    std::size_t events = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // std::thread copies its arguments, so std::ref is needed for the latencies to reach the
        // outer list.
        for (int i = 0; i < clients; ++i) threads.emplace_back(run_client, fds[i], std::ref(latencies[i]));
        for (auto& t : threads) t.join();
        events += server->poll_events().size();  // the game drains its events every frame
    }
    benchmark::DoNotOptimize(events);

    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    // With 200 samples this takes index 198, with 50 index 49; the min keeps the index inside the
    // list.
    const double p99 = all.empty() ? 0.0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.counters["shots_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * clients * shots_per_client,
                           benchmark::Counter::kIsRate);
    state.counters["p99_reply_us"] = p99;

    // The connections serve all iterations, so they are closed only here, before the server stops.
    for (int fd : fds) ::close(fd);
    server->stop();
}

// Up to the server's cap of launch monitors served at once.
BENCHMARK(BM_LoopbackShots)->Arg(1)->Arg(4)->Arg(openconnect::max_clients)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
