// IpAddressCtrl: four fields of 0-255 separated by dots, standing in for the
// Windows IP address control. An empty field reads as 0.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

class IpAddressCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit IpAddressCtrl(QWidget* parent = nullptr);

  // IPM_SETADDRESS: host-order value, field 0 the most significant byte.
  void setAddress(std::uint32_t hostOrder);
  // IPM_GETADDRESS.
  std::uint32_t address() const;
  // Field values, empty fields as 0.
  std::array<int, 4> fields() const;
  // "%d.%d.%d.%d" of the fields.
  QString addressText() const;
  // Puts a dotted text in ("1.2.3.4"); false (nothing changed) when it is not one.
  bool setAddressText(const QString& text);
  void clear();
  bool isBlank() const;  // every field empty
  QLineEdit* field(int i) const { return fields_[i]; }

 protected:
  // The sunken frame and white field area of an edit control around the four
  // fields, which have no frames of their own.
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QLineEdit*, 4> fields_{};
};
