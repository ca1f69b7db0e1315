/*
 * Puts a yes/no question in JUCE's OK/Cancel box, or hands it to a replacement asker while one is
 * set, and passes the answer to the callback.
 */
#include "platform/QuestionBox.h"

namespace platform
{
namespace
{
    QuestionAsker& askerOverride() // message thread only
    {
        static QuestionAsker asker;
        return asker;
    }
} // namespace

void askQuestion (const Question& question, QuestionAnswered onAnswer)
{
    if (auto& fake = askerOverride())
    {
        fake (question, std::move (onAnswer));
        return;
    }

    // Because a modal callback is given, the call does not wait for the answer; the lambda
    // therefore owns onAnswer.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, question.title, question.message,
                                        question.yesText, question.noText, nullptr,
                                        juce::ModalCallbackFunction::create (
                                            [callback = std::move (onAnswer)] (int result)
                                            {
                                                // The yes button gives 1; no or a dismissed box
                                                // gives 0, which becomes false.
                                                if (callback)
                                                    callback (result == 1);
                                            }));
}

void setQuestionAskerOverride (QuestionAsker asker)
{
    askerOverride() = std::move (asker);
}

void clearQuestionAskerOverride()
{
    askerOverride() = nullptr;
}
} // namespace platform
