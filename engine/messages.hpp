#pragma once
// Typed messages. A message written in frame N stays readable during frames
// N and N+1; every reader has its own cursor, so each reader sees each
// message once, whether it runs before or after the writer.

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class Messages {
 public:
  void write(T value) { newer_.push_back(Entry{next_id_++, std::move(value)}); }
  // Frame boundary: the messages of the previous frame are dropped, those of
  // the frame that ends stay one more frame.
  void update() {
    older_ = std::move(newer_);
    newer_.clear();
  }
  void clear() {
    older_.clear();
    newer_.clear();
  }
  std::size_t size() const { return older_.size() + newer_.size(); }
  std::uint64_t next_id() const { return next_id_; }

  // Messages with an id at or after `cursor`, oldest first.
  std::vector<const T*> from(std::uint64_t cursor) const {
    std::vector<const T*> out;
    for (const auto* list : {&older_, &newer_}) {
      for (const auto& e : *list) {
        if (e.id >= cursor) out.push_back(&e.value);
      }
    }
    return out;
  }

 private:
  struct Entry {
    std::uint64_t id;
    T value;
  };
  std::vector<Entry> older_;
  std::vector<Entry> newer_;
  std::uint64_t next_id_ = 0;
};

// Iterable of message references.
template <class T>
class MessageBatch {
 public:
  explicit MessageBatch(std::vector<const T*> items) : items_(std::move(items)) {}
  class iterator {
   public:
    explicit iterator(typename std::vector<const T*>::const_iterator it) : it_(it) {}
    const T& operator*() const { return **it_; }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }
    bool operator==(const iterator& o) const { return it_ == o.it_; }

   private:
    typename std::vector<const T*>::const_iterator it_;
  };
  iterator begin() const { return iterator(items_.begin()); }
  iterator end() const { return iterator(items_.end()); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](std::size_t i) const { return *items_[i]; }

 private:
  std::vector<const T*> items_;
};

// Reading position of one reader.
struct MessageCursor {
  std::uint64_t next = 0;

  template <class T>
  MessageBatch<T> read(const Messages<T>& m) {
    auto out = m.from(next);
    next = m.next_id();
    return MessageBatch<T>(std::move(out));
  }
  template <class T>
  std::size_t unread(const Messages<T>& m) const {
    return m.from(next).size();
  }
};

// System parameter: reads the messages it has not read yet.
template <class T>
class MessageReader {
 public:
  MessageReader(const Messages<T>* m, MessageCursor* cursor) : m_(m), cursor_(cursor) {}
  // Every unread message, oldest first; they count as read afterwards.
  MessageBatch<T> read() { return cursor_->read(*m_); }
  std::size_t len() const { return cursor_->unread(*m_); }
  bool is_empty() const { return len() == 0; }
  // Marks everything as read.
  void clear() { cursor_->next = m_->next_id(); }

 private:
  const Messages<T>* m_;
  MessageCursor* cursor_;
};

// System parameter: writes messages.
template <class T>
class MessageWriter {
 public:
  explicit MessageWriter(Messages<T>* m) : m_(m) {}
  void write(T value) { m_->write(std::move(value)); }

 private:
  Messages<T>* m_;
};

}  // namespace engine
