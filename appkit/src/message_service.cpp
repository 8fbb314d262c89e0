#include "appkit/message_service.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <future>
#include <algorithm>
#include <memory>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Hand: return QMessageBox::Critical;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

MessageAnswer ShowOnThisThread(QWidget* owner, const Message& message) {
  std::unique_ptr<QMessageBox> box = MessageBoxFor(message, owner);
  int pressed = box->exec();
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace

std::unique_ptr<QMessageBox> MessageBoxFor(const Message& message, QWidget* owner) {
  QString text = message.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box = std::make_unique<QMessageBox>(ToQtIcon(message.icon), message.caption, text,
                                           QMessageBox::NoButton, owner);
  box->setTextFormat(Qt::PlainText);
  // The texts break their own lines; a box narrower than their longest line
  // would break it again and leave a word or two dangling on a line of its
  // own. Wide enough for the longest line, up to most of the screen.
  int widest = 0;
  const QFontMetrics metrics(box->font());
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : 900;
  box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }")
                         .arg(std::min(widest + 8, limit)));
  if (message.buttons == MessageButtons::YesNo) {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
  } else {
    box->setStandardButtons(QMessageBox::Ok);
  }
  return box;
}

namespace {
// Bumped by CancelWorkerMessages; a worker message belongs to one generation.
std::atomic<unsigned> g_messageGeneration{0};
}  // namespace

void CancelWorkerMessages() { ++g_messageGeneration; }

MessageAnswer QMessageBoxService::Show(QWidget* owner, const Message& message) {
  if (QThread::currentThread() == qApp->thread()) return ShowOnThisThread(owner, message);
  // A worker's message is shown by the window thread; the worker waits for it.
  const unsigned generation = g_messageGeneration.load();
  auto answer = std::make_shared<std::promise<MessageAnswer>>();
  std::future<MessageAnswer> result = answer->get_future();
  QPointer<QWidget> guardedOwner(owner);
  QMetaObject::invokeMethod(
      qApp,
      [=] {
        if (g_messageGeneration.load() != generation) {
          answer->set_value(MessageAnswer::Ok);
          return;
        }
        answer->set_value(ShowOnThisThread(guardedOwner, message));
      },
      Qt::QueuedConnection);
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (g_messageGeneration.load() != generation) return MessageAnswer::Ok;
  }
  return result.get();
}

MessageAnswer RecordingMessageService::Show(QWidget*, const Message& message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(message);
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) return MessageAnswer::Yes;
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingMessageService::QueueAnswer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<Message> RecordingMessageService::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

int RecordingMessageService::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(messages_.size());
}

Message RecordingMessageService::Last() const {
  std::lock_guard lock(mutex_);
  return messages_.empty() ? Message{} : messages_.back();
}

void RecordingMessageService::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  answers_.clear();
}
