#pragma once
// A button showing a stored colour value (see GridColor.h) as a swatch; a click
// picks another colour.
#include <QPushButton>
#include <cstdint>

namespace scr {

class TColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TColorButton(int32_t stored, QWidget* parent = nullptr);

  int32_t Value() const { return value_; }
  void SetValue(int32_t stored);

 private:
  void Pick();

  int32_t value_;
};

}  // namespace scr
