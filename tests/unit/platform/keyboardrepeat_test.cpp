// Keyboard repeat values between the keyboard model's indexes and the desktop's milliseconds,
// and KDE's kcminputrc as the repeat writes it.

#include "platform/keyboardrepeat.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../../support/envscope.h"
#include "common/savefile.h"

namespace rv57 {
namespace {

TEST(KeyboardRepeat, IndexesAndMilliseconds) {
    // index serves as a delay index and as a speed index in the same row. The intervals fit a rate
    // that rises evenly, 2.5 + 27.5 * speed / 31: speed 1 gives about 3.387 repeats a second, and
    // 1000 / 3.387 rounds to 295 ms.
    struct Case {
        int index, delayMs, intervalMs;
    };
    // Delay 0..3 is 250..1000 ms; speed 0 repeats 2.5 times a second, 31 thirty times.
    for (const Case& c : {Case{0, 250, 400}, Case{1, 500, 295}, Case{3, 1000, 194}}) {
        EXPECT_EQ(RepeatDelayMs(c.index), c.delayMs) << c.index;
        EXPECT_EQ(RepeatIntervalMs(c.index), c.intervalMs) << c.index;
    }
    EXPECT_EQ(RepeatIntervalMs(31), 33);
    EXPECT_DOUBLE_EQ(RepeatRatePerSecond(31), 30.0);

    // Every index comes back as itself.
    for (int i = 0; i < kRepeatDelayCount; ++i) EXPECT_EQ(NearestRepeatDelay(RepeatDelayMs(i)), i);
    // This needs the rounded intervals to stay distinct at the fast end, where they lie closest:
    // 34 ms at speed 30 and 33 ms at 31.
    for (int s = 0; s < kRepeatSpeedCount; ++s)
        EXPECT_EQ(NearestRepeatSpeed(RepeatIntervalMs(s)), s) << s;

    // Values set by other programs land on the nearest index, out-of-range ones on the ends.
    EXPECT_EQ(NearestRepeatDelay(660), 2);  // the X server's default
    EXPECT_EQ(NearestRepeatDelay(0), 0);
    EXPECT_EQ(NearestRepeatDelay(5000), 3);
    EXPECT_EQ(NearestRepeatSpeed(1), 31);
    EXPECT_EQ(NearestRepeatSpeed(2000), 0);
    // 40 ms is 25 repeats a second, closer to speed 25 (about 24.68) than to speed 26 (about
    // 25.56).
    EXPECT_EQ(NearestRepeatSpeed(40), 25);
}

TEST(KeyboardRepeat, DesktopFromTheSessionName) {
    EXPECT_EQ(DetectRepeatDesktop("KDE"), RepeatDesktop::Kde);
    // The name can be a colon-separated list, and GNOME is found in second place.
    EXPECT_EQ(DetectRepeatDesktop("ubuntu:GNOME"), RepeatDesktop::Gnome);
    EXPECT_EQ(DetectRepeatDesktop("XFCE"), RepeatDesktop::Other);
    EXPECT_EQ(DetectRepeatDesktop(""), RepeatDesktop::Other);
}

TEST(KeyboardRepeat, KcmInputRcKeepsEverythingElse) {
    struct Case {
        const char* name;
        QString before, after;
    };
    // A key that exists is rewritten on its own line, a missing one goes to the end of the
    // [Keyboard] group, before the blank line, and a missing group goes to the end of the file.
    // Keys of the same name in [Mouse] stay as they are. A suffix such as [$i] still names the key
    // and is dropped on writing.
    const Case cases[] = {
        {"empty file", "", "[Keyboard]\nRepeatDelay=500\nRepeatRate=25.5\n"},
        {"other groups only", "[Mouse]\nX11LibInputXAccelProfileFlat=true",
         "[Mouse]\nX11LibInputXAccelProfileFlat=true\n\n[Keyboard]\nRepeatDelay=500\n"
         "RepeatRate=25.5\n"},
        {"values replaced in place",
         "[Keyboard]\nNumLock=2\nRepeatDelay=600\nRepeatRate=25\n\n[Mouse]\ncursorTheme=x\n",
         "[Keyboard]\nNumLock=2\nRepeatDelay=500\nRepeatRate=25.5\n\n[Mouse]\ncursorTheme=x\n"},
        {"missing keys added to the group, not after the next",
         "[Keyboard]\nNumLock=2\n\n[Mouse]\nRepeatDelay=1\n",
         "[Keyboard]\nNumLock=2\nRepeatDelay=500\nRepeatRate=25.5\n\n[Mouse]\nRepeatDelay=1\n"},
        {"locale and immutable suffixes", "[Keyboard]\nRepeatRate[$i]=10\n",
         "[Keyboard]\nRepeatRate=25.5\nRepeatDelay=500\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateKcmInputRc(c.before, 500, 25.5), c.after) << c.name;
    // Rates are written with at most two decimals.
    EXPECT_EQ(UpdateKcmInputRc("", 250, 1000.0 / 33),
              "[Keyboard]\nRepeatDelay=250\nRepeatRate=30.3\n");
}

TEST(KeyboardRepeat, KcmInputRcIsWrittenWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kcminputrc");
    ASSERT_TRUE(WriteKcmInputRc(path, 750, 10));
    EXPECT_EQ(*ReadWholeFile(path), "[Keyboard]\nRepeatDelay=750\nRepeatRate=10\n");
    ASSERT_TRUE(
        WriteFileAtomic(path, QByteArray("[Mouse]\nA=1\n[Keyboard]\nRepeatDelay=250\n")).IsOk());
    ASSERT_TRUE(WriteKcmInputRc(path, 1000, 2.5));
    EXPECT_EQ(*ReadWholeFile(path), "[Mouse]\nA=1\n[Keyboard]\nRepeatDelay=1000\nRepeatRate=2.5\n");
    // A folder that cannot be written keeps the write from happening, and says so.
    EXPECT_FALSE(WriteKcmInputRc(dir.filePath("missing/kcminputrc"), 250, 2.5));
}

// A stand-in for GNOME's gsettings that keeps the keyboard schema's two values in files.
class FakeGsettings {
public:
    // The script's folder goes first in PATH so that it is found before an installed gsettings;
    // the old PATH stays behind it because the script itself calls dirname and cat.
    FakeGsettings() : path_("PATH", (dir.path() + ":" + qgetenv("PATH")).toLocal8Bit()) {
        const QString script = dir.filePath("gsettings");
        // The script is called with verb, schema, key and value. A key is a file beside the
        // script, and another schema or verb exits with 1 like a failed call.
        EXPECT_TRUE(WriteFileAtomic(
                        script, QByteArray("#!/bin/sh\n"
                                           "[ \"$2\" = org.gnome.desktop.peripherals.keyboard ] "
                                           "|| exit 1\n"
                                           "f=\"$(dirname \"$0\")/$3\"\n"
                                           "case \"$1\" in\n"
                                           "get) cat \"$f\" ;;\n"
                                           "set) echo \"$4\" > \"$f\" ;;\n"
                                           "*) exit 1 ;;\n"
                                           "esac\n"))
                        .IsOk());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Put(const char* key, const QByteArray& value) {
        EXPECT_TRUE(WriteFileAtomic(dir.filePath(key), value + "\n").IsOk());
    }
    QByteArray Get(const char* key) {
        return ReadWholeFile(dir.filePath(key)).value_or("").trimmed();
    }

    // Declared before path_, whose initialiser reads dir.path(): members are initialised in the
    // order they are declared.
    QTemporaryDir dir;

private:
    test::EnvScope path_;
};

TEST(KeyboardRepeat, GnomeSettingsWithoutX11) {
    FakeGsettings gnome;
    gnome.Put("delay", "uint32 660");
    gnome.Put("repeat-interval", "uint32 40");
    DesktopKeyboardRepeat repeat({}, RepeatDesktop::Gnome, {});
    // 660 ms is 90 away from 750 (index 2) and 160 away from 500 (index 1).
    EXPECT_EQ(repeat.Delay(), 2);
    EXPECT_EQ(repeat.Speed(), 25);
    ASSERT_TRUE(repeat.SetDelay(0, false));
    EXPECT_EQ(gnome.Get("delay"), "uint32 250");
    // Setting the delay keeps the interval at 40 and does not round it to the 41 ms of speed 25.
    EXPECT_EQ(gnome.Get("repeat-interval"), "uint32 40");
    ASSERT_TRUE(repeat.SetSpeed(31, true));
    EXPECT_EQ(gnome.Get("repeat-interval"), "uint32 33");
    EXPECT_EQ(repeat.Speed(), 31);

    // An answer that is no number leaves the values unavailable.
    gnome.Put("delay", "@mu nothing");
    EXPECT_FALSE(repeat.Delay());
    // Setting the speed fails as well, although repeat-interval still holds a number: the
    // unreadable delay blocks both.
    EXPECT_FALSE(repeat.SetSpeed(3, false));
}

TEST(KeyboardRepeat, UnavailableWithoutX11OrDesktop) {
    DesktopKeyboardRepeat repeat({}, RepeatDesktop::Other, {});
    EXPECT_FALSE(repeat.HasX11());
    EXPECT_FALSE(repeat.Delay());
    EXPECT_FALSE(repeat.Speed());
    EXPECT_FALSE(repeat.SetDelay(1, true));
    EXPECT_FALSE(repeat.SetSpeed(1, false));
    // Nor does an offscreen application touch a desktop's settings.
    EXPECT_FALSE(DesktopKeyboardRepeat::ForSession("offscreen")->Delay());
}

}  // namespace
}  // namespace rv57
