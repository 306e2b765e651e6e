#pragma once
// The assignment page: the programmable keys (each opens the key function menu) with the
// description of their function, and the game mode switch with its options.

#include <QString>
#include <functional>

#include "keyfunc/keyrecord.h"
#include "pages/keyboardpage.h"

namespace rv57 {

// The caption of a key on the page: what its record does, in the language of `text` (the
// language text of a string id). A record without a function code shows the function of the
// template it matches, or "Button off" when it matches none.
QString KeyCaption(const KeyRecord& record, const QString& programPath, const QString& sendString,
                   const std::function<QString(int)>& text);

// The hint of a key on the page: the whole program path of a launch key and the whole text of
// a text key (control characters shown), since the caption shows only a file name or the text's
// start; empty for other keys.
QString KeyHint(const KeyRecord& record, const QString& programPath, const QString& sendString);

class AssignmentPage : public KeyboardPage {
public:
    explicit AssignmentPage(PageContext& context) : KeyboardPage(context) {}
    bool MakeAuxiliary(QWidget* owner) override;
    bool Build(TSkin& skin, QWidget* owner, int left, int top) override;
    void Handle(TSkin* skin, TSkinButton* control) override;
    void UpdateCaptions() override;
    void Refresh() override;
    void RefreshModeButtons() override;

private:
    // The caption of key `key` (0 to 2) from the shown profile.
    void RefreshKeyCaption(int key);
    void SetSettingsByte(std::size_t offset, std::uint8_t value);
};

}  // namespace rv57
