#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace platform
{
/** A yes/no question to the user, in the operating system's message box where
    there is one (on Linux JUCE's own alert window). */
struct Question
{
    juce::String title;
    juce::String message;
    juce::String yesText { "Yes" };
    juce::String noText { "No" };
};

/** Receives true for the yes button, false for no (or the box closed otherwise). */
using QuestionAnswered = std::function<void (bool yes)>;

/** Shows the question in a modal box with the question icon; the rest of the
    program takes no input until it is answered. The answer arrives on the
    message thread. Message thread. */
void askQuestion (const Question& question, QuestionAnswered onAnswer);

/** What a test puts in place of the box: it receives every question instead and
    answers through the callback, at once or later. */
using QuestionAsker = std::function<void (const Question& question, QuestionAnswered onAnswer)>;
void setQuestionAskerOverride (QuestionAsker asker);
void clearQuestionAskerOverride();
} // namespace platform
