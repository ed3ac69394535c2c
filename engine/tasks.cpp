#include "engine/tasks.hpp"

#include <algorithm>
#include <atomic>

#include "engine/app.hpp"

namespace engine {

std::string failure_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "échec inconnu de la tâche";
  }
}

namespace {

// The job queue; workers keep it alive, so a worker may outlive the pool's
// last handle (a job that held it) without touching freed memory.
struct JobQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;

  static void work(std::shared_ptr<JobQueue> q) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(q->mutex);
        q->cv.wait(lock, [&] { return q->stopping || !q->jobs.empty(); });
        if (q->jobs.empty()) return;  // stopping, and nothing left to do
        job = std::move(q->jobs.front());
        q->jobs.pop_front();
      }
      job();  // failures are caught inside the job wrapper
    }
  }
};

}  // namespace

struct TaskPool::Shared {
  unsigned count = 1;
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  std::vector<std::thread> workers;

  ~Shared() {
    {
      std::lock_guard lock(queue->mutex);
      queue->stopping = true;
    }
    queue->cv.notify_all();
    for (auto& t : workers) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }
};

TaskPool::TaskPool(unsigned threads) : shared_(std::make_shared<Shared>()) {
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  shared_->count = threads ? threads : std::min(hw, 8u);
}

unsigned TaskPool::thread_count() const { return shared_->count; }

void TaskPool::push(std::function<void()> job) const {
  Shared& s = *shared_;
  JobQueue& q = *s.queue;
  {
    std::lock_guard lock(q.mutex);
    q.jobs.push_back(std::move(job));
    if (s.workers.empty()) {
      for (unsigned i = 0; i < s.count; ++i) {
        try {
          s.workers.emplace_back(&JobQueue::work, s.queue);
        } catch (const std::system_error& e) {
          fail(std::string("fil de travail impossible à lancer : ") + e.what());
        }
      }
    }
  }
  q.cv.notify_one();
}

namespace {

// The chunks of one `parallel_chunks` call, taken in turn by whoever runs.
struct Chunks {
  std::size_t count = 0, grain = 1, total = 0;
  std::atomic<std::size_t> next{0}, done{0};

  void take(const std::function<void(std::size_t, std::size_t)>& work) {
    for (;;) {
      const std::size_t c = next.fetch_add(1);
      if (c >= total) return;
      work(c * grain, std::min(count, (c + 1) * grain));
      if (done.fetch_add(1) + 1 == total) done.notify_all();
    }
  }
};

}  // namespace

void parallel_chunks(const TaskPool* pool, std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& work) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t total = (count + grain - 1) / grain;
  if (!pool || total <= 1) {
    if (count) work(0, count);
    return;
  }
  auto chunks = std::make_shared<Chunks>();
  chunks->count = count;
  chunks->grain = grain;
  chunks->total = total;
  // A helper that starts after the last chunk was taken finds nothing to do
  // and never touches `work`, which lives only until every chunk is done.
  const std::size_t helpers = std::min<std::size_t>(pool->thread_count(), total - 1);
  for (std::size_t i = 0; i < helpers; ++i) pool->spawn([chunks, w = &work] { chunks->take(*w); });
  chunks->take(work);
  for (std::size_t d = chunks->done.load(); d < total; d = chunks->done.load()) chunks->done.wait(d);
}

void TaskPoolPlugin::build(App& app) {
  if (!app.world().has_resource<TaskPool>()) app.insert_resource(TaskPool(threads));
}

}  // namespace engine
