#pragma once
// The one message box of the program: a borderless form whose picture and buttons come from a
// skin file ("skin_message.ini" for questions, "skin_message_hint.ini" for notices).

#include <QString>
#include <QWidget>
#include <memory>

#include "skin/skin.h"

namespace rv57 {

class TFormHint : public QWidget {
    Q_OBJECT
public:
    TFormHint();
    ~TFormHint() override;

    // The box's image control and its skin (at most one message skin exists at a time).
    TSkinImage* Image1 = nullptr;
    std::unique_ptr<TSkin> MessageSkin;

    // The box's skin event handler: "Ok" answers 1, "Cancel" and "Exit" answer 2.
    void SkinEventHandler(TSkin* skin, TSkinButton* control);
};

// The process-wide message box form (created at first use).
TFormHint& FormHint();
// Destroys the form (the shell does it when it closes).
void DestroyFormHint();

// Shows the box modally from `skinFile` (relative to the skins folder) with a title (the warning
// text when empty), a main message and a second message. Answers 1 when the user pressed
// "Ok"; 2 for "Cancel", "Exit", any other way of closing, or a skin that cannot be built.
int ShowSkinMessage(const QString& skinFile, const QString& message, const QString& title,
                    const QString& message1);

// Ends an open message box with 2 (used when the shell closes its secondary windows).
void CloseSkinMessage();

}  // namespace rv57
