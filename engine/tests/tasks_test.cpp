// Task pool, channels drained by systems, and failures kept inside jobs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ecs.hpp"

namespace {

using namespace engine;
using ::testing::ElementsAre;

TEST(Tasks, ResultsAndFailuresComeBackThroughTheTask) {
  TaskPool pool(2);
  auto ok = pool.spawn([] { return 6 * 7; });
  auto bad = pool.spawn([]() -> int { throw std::runtime_error("fichier illisible"); });
  // An int is not a `std::exception` and has no message to take over, so the task reports a fixed
  // text instead.
  auto odd = pool.spawn([] { throw 42; });
  // A job without a result still yields a value or an error; success is just the presence of a
  // value.
  auto done = pool.spawn([] {});
  EXPECT_EQ(ok.wait(), 42);
  auto b = bad.wait();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "fichier illisible");
  EXPECT_EQ(odd.wait().error(), "échec inconnu de la tâche");
  EXPECT_TRUE(done.wait().has_value());
  // The pool keeps working after failures.
  EXPECT_EQ(pool.spawn([] { return 1; }).wait(), 1);
}

TEST(Tasks, PollGivesTheResultOnce) {
  TaskPool pool(1);
  auto t = pool.spawn([] { return std::string("prêt"); });
  std::optional<TaskResult<std::string>> r;
  while (!(r = t.poll())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The first star unwraps the optional that says the job is done, the second the result that
  // could have been an error.
  EXPECT_EQ(**r, "prêt");
  EXPECT_TRUE(t.is_finished());
  // The result was handed over by the earlier poll, so this one is empty although the task still
  // counts as finished.
  EXPECT_FALSE(t.poll());
}

TEST(Channels, DrainKeepsOrderAndSeesDisconnection) {
  auto [tx, rx] = channel<int>();
  {
    Sender<int> copy = tx;
    copy.send(1);
    tx.send(2);
  }
  // The copied sender is gone, but `tx` still lives; the channel is disconnected only once no
  // sender is left.
  EXPECT_FALSE(rx.disconnected());
  EXPECT_THAT(rx.drain(), ElementsAre(1, 2));
  { auto gone = std::move(tx); }
  EXPECT_TRUE(rx.disconnected());
  // With no sender left and nothing queued, `recv` comes back empty instead of waiting for ever.
  EXPECT_FALSE(rx.recv());
}

TEST(Channels, SendToAGoneReceiverIsRefused) {
  auto [tx, rx] = channel<int>();
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(3));
}

// A loader: a start-up system hands jobs to the pool; a per-frame system
// drains what has arrived.
struct Loaded {
  std::vector<std::string> images;
  std::vector<std::string> failures;
  int frames_polled = 0;
};
struct Inbox {
  // Constness of a shared pointer does not extend to its target, so `collect` can drain the
  // receiver through a read-only `Res<Inbox>`.
  std::shared_ptr<Receiver<TaskResult<std::string>>> rx;
};

void start_loading(Res<TaskPool> pool, Commands cmd) {
  auto [tx, rx] = channel<TaskResult<std::string>>();
  for (std::string name : {"herbe.png", "casse.png", "sable.png"}) {
    // Each job owns a copy of the sender, since the local one ends with this function. The
    // returned task is dropped: results travel through the channel.
    pool->spawn([tx, name]() {
      auto job = [&]() -> std::string {
        if (name == "casse.png") throw std::runtime_error(name + " : format inconnu");
        return name;
      };
      // Turns a failure into a message. Otherwise the exception would end in the dropped task, and
      // the test would wait for a third result that never comes.
      try {
        tx.send(job());
      } catch (const std::exception& e) {
        tx.send(std::unexpected(e.what()));
      }
    });
  }
  cmd.insert_resource(Inbox{std::make_shared<Receiver<TaskResult<std::string>>>(std::move(rx))});
}
void collect(Res<Inbox> inbox, ResMut<Loaded> loaded) {
  ++loaded->frames_polled;
  for (auto& r : inbox->rx->drain()) {
    if (r) loaded->images.push_back(*r);
    else loaded->failures.push_back(r.error());
  }
}

TEST(Tasks, SystemsDrainChannelsOncePerFrame) {
  App app;
  app.add_plugins(TaskPoolPlugin{2});
  app.init_resource<Loaded>();
  app.add_systems(Startup, start_loading);
  app.add_systems(Update, collect);
  // The limit keeps a lost result from hanging the test; normally the loop ends as soon as all
  // three results are in.
  for (int i = 0; i < 2000; ++i) {
    app.update();
    const auto& l = app.world().resource<Loaded>();
    if (l.images.size() + l.failures.size() == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto l = app.world().resource<Loaded>();
  // Two workers may finish in either order, so the images are sorted, on a copy of the resource.
  std::sort(l.images.begin(), l.images.end());
  EXPECT_THAT(l.images, ElementsAre("herbe.png", "sable.png"));
  EXPECT_THAT(l.failures, ElementsAre("casse.png : format inconnu"));
}

TEST(Tasks, OneThreadPerJobResultsInOrderFailuresGiveNothing) {
  std::vector<std::function<int()>> jobs;
  for (int i = 0; i < 5; ++i) {
    jobs.push_back([i]() -> int {
      if (i == 2) throw std::runtime_error("corrompu");
      return i * 10;
    });
  }
  auto out = run_on_threads<int>(std::move(jobs));
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 10);
  // The failed job keeps its slot, left empty, so the index of a result remains the index of its
  // job.
  EXPECT_FALSE(out[2]);
  EXPECT_EQ(out[4], 40);
}

TEST(Tasks, QueuedJobsFinishWhenThePoolGoes) {
  // Declared outside the block because the jobs hold a reference to it and may still run while the
  // pool is being destroyed.
  std::atomic<int> ran = 0;
  {
    TaskPool pool(1);
    for (int i = 0; i < 20; ++i) pool.spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}

}  // namespace
