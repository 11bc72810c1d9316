// createForeignText (desktop/foreigntext.h) on Windows.
#include "base/error.h"
#include "desktop/focusedtext.h"
#include "desktop/foreigntext.h"

namespace {

// Until the Win32 capture comes: other programs' controls cannot be read yet, which the
// lookup reports as it reports any capture that cannot reach them.
class TNoForeignCapture : public TForeignText {
public:
    QString focusedText() override { throw EZeltoError(ForeignTextMessage::NotAttached); }
    void onFocusChange(TFocusChange) override {}
};

}  // namespace

std::unique_ptr<TForeignText> createForeignText() {
    return std::make_unique<TFocusedText>(std::make_unique<TNoForeignCapture>());
}
