#pragma once
// Assistive technology's view of the skins: each skin control is an accessible object, a child
// of the picture it is drawn on, with a role from its kind and look, a name from its caption,
// its states, value and actions. The objects belong to their skin and go with it.

#include <QAccessible>
#include <QAccessibleInterface>

namespace rv57 {

class TSkin;
struct TSkinButton;

// Makes the skins' pictures accessible through their controls (once per program).
void InstallSkinAccessibility();

// The role, name and states a screen reader gets for a control of `skin`.
QAccessible::Role SkinControlRole(const TSkinButton& b);
QString SkinControlName(const TSkinButton& b);
QAccessible::State SkinControlState(const TSkin& skin, const TSkinButton& b);

}  // namespace rv57
