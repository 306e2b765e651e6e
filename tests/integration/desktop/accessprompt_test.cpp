// The program's answer to a keyboard it may not open: one question per refused node, the rule
// installed only on the user's word, then a rescan, or the reason when installing failed.

#include "app/accessprompt.h"

#include <gtest/gtest.h>

namespace rv57 {
namespace {

struct Script {
    QStringList denied;
    bool agree = true;
    bool installs = true;
    bool canInstall = true;
    int asked = 0, installed = 0, rescans = 0;
    QStringList notices;
    AccessPrompt* prompt = nullptr;
    bool scanWhileAsking = false;

    AccessPrompt::Hooks Hooks() {
        AccessPrompt::Hooks h;
        h.deniedNodes = [this] { return denied; };
        h.ask = [this](const QString& message, const QString&) {
            ++asked;
            EXPECT_TRUE(message.contains("may not open")) << message.toStdString();
            if (scanWhileAsking) prompt->Check(false);  // a plug event during the question
            return agree;
        };
        h.canInstall = [this] { return canInstall; };
        h.install = [this]() -> Result<void> {
            ++installed;
            if (!installs)
                return Error(ErrorKind::Permission,
                             "the administrator's authorisation was not given");
            return Success();
        };
        h.notify = [this](const QString& m) { notices.push_back(m); };
        h.rescan = [this] { ++rescans; };
        return h;
    }
};

TEST(AccessPrompt, AsksOncePerRefusedNodeWhileNoKeyboardIsConnected) {
    Script s;
    AccessPrompt prompt(s.Hooks());
    s.prompt = &prompt;
    prompt.Check(false);  // nothing refused
    s.denied = {"/dev/hidraw3"};
    prompt.Check(true);  // a keyboard works: no question
    EXPECT_EQ(s.asked, 0);

    s.scanWhileAsking = true;
    prompt.Check(false);
    EXPECT_EQ(s.asked, 1);
    EXPECT_EQ(s.installed, 1);
    EXPECT_EQ(s.rescans, 1);
    prompt.Check(false);  // the same node again: not asked twice
    EXPECT_EQ(s.asked, 1);

    s.denied = {"/dev/hidraw3", "/dev/hidraw5"};  // plugged in again under another node
    s.agree = false;
    prompt.Check(false);
    EXPECT_EQ(s.asked, 2);
    EXPECT_EQ(s.installed, 1);  // declined: nothing run
    EXPECT_TRUE(s.notices.isEmpty());
}

TEST(AccessPrompt, AFailedInstallationSaysWhyAndDoesNotRescan) {
    Script s;
    s.denied = {"/dev/hidraw0"};
    s.installs = false;
    AccessPrompt prompt(s.Hooks());
    s.prompt = &prompt;
    prompt.Check(false);
    EXPECT_EQ(s.installed, 1);
    EXPECT_EQ(s.rescans, 0);
    ASSERT_EQ(s.notices.size(), 1);
    EXPECT_TRUE(s.notices[0].contains("authorisation")) << s.notices[0].toStdString();
}

// From a build tree or a copied folder nothing runs as root: the user is shown the commands.
TEST(AccessPrompt, WithoutARootOnlyHelperTheCommandsAreShownInstead) {
    Script s;
    s.denied = {"/dev/hidraw0"};
    s.canInstall = false;
    AccessPrompt prompt(s.Hooks());
    s.prompt = &prompt;
    prompt.Check(false);
    prompt.Check(false);
    EXPECT_EQ(s.asked, 0);
    EXPECT_EQ(s.installed, 0);
    ASSERT_EQ(s.notices.size(), 1);
    EXPECT_TRUE(s.notices[0].contains("may not open")) << s.notices[0].toStdString();
    EXPECT_TRUE(s.notices[0].contains("udevadm control --reload")) << s.notices[0].toStdString();
    EXPECT_TRUE(s.notices[0].contains("TAG+=\"uaccess\"")) << s.notices[0].toStdString();
}

}  // namespace
}  // namespace rv57
