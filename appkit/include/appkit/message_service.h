// Every message box of the two programs goes through a MessageService: the
// program shows a QMessageBox; tests install a RecordingMessageService to read
// the messages and answer them.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

class QMessageBox;
class QWidget;

enum class MessageIcon { None, Exclamation, Hand, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct Message {
  QString caption;
  QString text;  // exactly as given, "\r\n" line breaks included
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows the message modally over `owner` (may be null) and returns the
  // button the user pressed. Safe to call from a worker thread.
  virtual MessageAnswer Show(QWidget* owner, const Message& message) = 0;
};

// The box QMessageBoxService shows for `message` (not shown yet).
std::unique_ptr<QMessageBox> MessageBoxFor(const Message& message, QWidget* owner = nullptr);

// Shows QMessageBox on the GUI thread. A worker's message is handed to the
// GUI thread and the worker waits for the answer; when the worker is being
// stopped (its page goes away) the wait ends with Ok and the message is not
// shown, so a window thread that waits for the worker cannot deadlock.
class QMessageBoxService : public MessageService {
 public:
  MessageAnswer Show(QWidget* owner, const Message& message) override;
};

// Called by WorkerRunner around the join of a worker that is being stopped:
// ends the waits of worker messages and drops those not yet shown.
void CancelWorkerMessages();

// Records every message and answers from a queue: an Ok message is answered
// Ok; a Yes/No message takes the next queued answer, Yes when none is queued.
class RecordingMessageService : public MessageService {
 public:
  MessageAnswer Show(QWidget* owner, const Message& message) override;
  void QueueAnswer(MessageAnswer answer);
  std::vector<Message> Messages() const;
  int Count() const;
  Message Last() const;  // an empty message when none was shown
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::deque<MessageAnswer> answers_;
};
