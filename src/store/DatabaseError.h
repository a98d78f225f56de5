// Exception type of the data store: carries a German text that can be shown to the user.
#pragma once

#include <QString>
#include <stdexcept>

class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_engineCode(engineCode)
    {
    }
    QString message() const { return m_message; }
    // SQLite result code when the error came from the engine, 0 otherwise.
    int engineCode() const { return m_engineCode; }

private:
    QString m_message;
    int m_engineCode;
};

// A question that had no answer (command line without --yes, scripted test without an answer).
class EUnansweredQuestion : public std::runtime_error
{
public:
    explicit EUnansweredQuestion(const QString &question,
                                 const QString &howToAnswer = QStringLiteral("mit --yes bestätigen"))
        : std::runtime_error(question.toStdString()), m_question(question), m_howToAnswer(howToAnswer)
    {
    }
    QString question() const { return m_question; }
    // How the command line answers it, e.g. "mit --yes bestätigen".
    QString howToAnswer() const { return m_howToAnswer; }

private:
    QString m_question;
    QString m_howToAnswer;
};

// Silent abort of an operation (an event handler refused it); never shown to the user.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "abort"; }
};
