#pragma once

#include "kit/online/UpdateInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The kit's message boxes. Each is an asynchronous, self-deleting modal window
// over its parent: result 1 is the affirmative button (Return), 0 the negative one
// (Escape). A window never outlives its parent: deleting the parent (or
// dismissDialogs) closes it with result 0. When one closes, the keyboard goes
// back to what had it when it opened (an open card), else to the editor.
namespace kest
{
// The bare window (no icon, the given look when not null, placed over parent); the
// caller adds buttons and shows it (showDialog).
juce::AlertWindow* makeAlertWindow (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
                                    const juce::String& title, const juce::String& message);

// Enters the window's modal state (it deletes itself when it closes). The
// keyboard goes back to what had it (see KeyboardReturn, parent the fallback)
// before onResult (may be empty) runs, which may take it elsewhere.
void showDialog (juce::AlertWindow* window, juce::Component* parent, std::function<void (int)> onResult);

// Keeps a button from ever taking the focus: a focused button clicks itself on
// Return, and the window gives its first key the focus. For a key that Return
// must not press.
void neverFocusButton (juce::AlertWindow& window, const juce::String& buttonText);

// One "OK" button (result 0) that Return and Escape both press.
void showMessage (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
                  const juce::String& title, const juce::String& message);

// Which answer Return gives: an action that can't be undone (a delete for good)
// asks with Return on the negative key, so a key pressed in passing loses nothing.
enum class ReturnAnswers { yes, no };

// yesText (1, Return) and noText (0, Escape); onYes runs only for result 1. With
// ReturnAnswers::no, Return presses noText too and yesText takes a click.
void askYesNo (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
               const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes,
               ReturnAnswers returnAnswers = ReturnAnswers::yes);

// "Update available": "DOWNLOAD" (1, Return) when the address passes
// isDownloadLink, which then opens it; always "LATER" (0, Escape).
void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* lookAndFeel, const online::UpdateInfo& info);

// Closes a modal window (a dialog, a menu) at once with result 0: hidden, off the
// desktop and without its look, which usually belongs to an owner that is going.
// The framework deletes it a message later.
void closeModalWindow (juce::Component& window);

// Closes every open kit dialog over parent with result 0. A parent that owns the
// look its dialogs use calls this in its destructor, before the look goes.
void dismissDialogs (juce::Component* parent);

// Open kit dialogs over parent (for the editor's tests and its own checks).
juce::Array<juce::AlertWindow*> openDialogs (juce::Component* parent);
} // namespace kest
