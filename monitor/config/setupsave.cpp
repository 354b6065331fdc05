/*
 * Turns the running options into editable texts and saves the edited texts again. Saving first
 * writes the keys to the settings file, then updates the running options from the same texts. The
 * first field that fails ends the save and its description is returned; an empty result means
 * success. Steps completed before a failure are not undone, so their order decides what it leaves
 * behind.
 */
#include "config/setupsave.h"

#include "config/moduleini.h"
#include "table/numerictext.h"

#include <QCoreApplication>
#include <optional>
#include <variant>

namespace {

// Names of the fields in the failure descriptions.
QString timerNName()
{
    return QCoreApplication::translate("SetupSave", "循环任务间隔");
}

QString replyLimName()
{
    return QCoreApplication::translate("SetupSave", "POST报警阀值");
}

QString pingLimName()
{
    return QCoreApplication::translate("SetupSave", "PING报警阀值");
}

QString timeOutName()
{
    return QCoreApplication::translate("SetupSave", "SOCKET超时");
}

QString typeMismatch(const QString &field, const QString &text)
{
    return QCoreApplication::translate("SetupSave", "类型不匹配：%1“%2”不是一个数字。")
        .arg(field, text);
}

QString overflow(const QString &field, const QString &text)
{
    return QCoreApplication::translate("SetupSave", "溢出：%1“%2”超出了允许的范围。")
        .arg(field, text);
}

// The whole number a field is stored as: the text must be a number, rounded halves to
// even, within 32 bits. Holds the failure description otherwise.
std::variant<qint32, QString> wholeNumber(const QString &field, const QString &text)
{
    // The two failures are kept apart: a text StrictNumber rejects is a type mismatch, while
    // 3000000000 is a number but too large for 32 bits, so it is an overflow.
    const std::optional<double> number = StrictNumber(text);
    if (!number)
        return typeMismatch(field, text);
    if (const std::optional<qint32> whole = RoundToInt32(*number))
        return *whole;
    return overflow(field, text);
}

} // namespace

SetupFields SetupFieldsFromSettings(const MonitorSettings &running)
{
    SetupFields fields;
    fields.timerN = ShortestDecimal(running.iTimerN);
    fields.replyLim = ShortestDecimal(running.iReplyLim);
    fields.pingLim = QString::number(running.iPingLim);
    fields.timeOut = QString::number(running.iTimeOut);
    fields.playSnd = running.bPlaySnd != 0;
    // The skin is not part of MonitorSettings, so it comes from the settings file, and this read
    // may write the default there.
    fields.skin = ReadSkinName();
    return fields;
}

QString SaveSetupFields(const SetupFields &fields, MonitorSettings &running)
{
    // The key and text are references to constants and to the caller's fields, which outlive the
    // loop. The name is held by value because it is built here.
    const struct
    {
        const IntSettingKey &key;
        const QString name;
        const QString &text;
    } wholeNumberKeys[] = {
        {SettingsKey::TimerN, timerNName(), fields.timerN},
        {SettingsKey::ReplyLim, replyLimName(), fields.replyLim},
        {SettingsKey::PingLim, pingLimName(), fields.pingLim},
    };
    // Each field is checked just before it is written: if the second is refused, the first is
    // already stored and the third is untouched.
    for (const auto &entry : wholeNumberKeys) {
        const auto whole = wholeNumber(entry.name, entry.text);
        if (const QString *failure = std::get_if<QString>(&whole))
            return *failure;
        WriteIntSetting(entry.key, std::get<qint32>(whole));
    }
    // Written as text, the flag has no leading blank, which WriteIniInt would put before it.
    WriteSettingText(SettingsKey::PlaySnd,
                     fields.playSnd ? QStringLiteral("1") : QStringLiteral("0"));
    WriteSkinName(fields.skin);
    // The time-out is kept as typed; a text that is no number reads back as 0.
    WriteSettingText(SettingsKey::TimeOut, fields.timeOut);

    // Taken from the typed text again, not from the rounded number written above; both members are
    // doubles and need no range check.
    running.iTimerN = NumericValue(fields.timerN);
    running.iReplyLim = NumericValue(fields.replyLim);
    // The loop above accepts 32 bits but iPingLim holds 16, so 40000 gets past the loop and is
    // refused here.
    const std::optional<qint16> pingLim = RoundToInt16(NumericValue(fields.pingLim));
    if (!pingLim)
        return overflow(pingLimName(), fields.pingLim);
    running.iPingLim = *pingLim;
    running.bPlaySnd = fields.playSnd ? 1 : 0;
    // This is the only range check on the time-out, whose text was stored unchecked above; 32767
    // is the largest value that passes.
    const std::optional<qint16> timeOut = RoundToInt16(NumericValue(fields.timeOut));
    if (!timeOut)
        return overflow(timeOutName(), fields.timeOut);
    running.iTimeOut = *timeOut;
    return QString();
}
