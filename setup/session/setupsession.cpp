/*
 * Builds the installer's message texts and places its dialogs, working through the services held
 * in the session. ShowSetupMessage looks up a string, fills it with FormatSetupText and hands the
 * result to the message boxes.
 */
#include "setup/session/setupsession.h"

#include "setup/resources/stringtable.h"

namespace setup {

std::string FormatSetupText(std::string_view format, const std::vector<MessageArgument>& args) {
    std::string result;
    std::size_t next = 0;
    const auto argument = [&]() -> const MessageArgument* {
        return next < args.size() ? &args[next++] : nullptr;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "%" that ends the format has no conversion after it and is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            result.push_back(format[i]);
            continue;
        }
        std::size_t j = i + 1;
        // The length letters are skipped, so %d, %ld and %lld reach the same branch; numbers are
        // held in 64 bits whatever the format says.
        while (j < format.size() && format[j] == 'l') {
            ++j;
        }
        if (j >= format.size()) {
            result.append(format.substr(i));
            break;
        }
        const char conversion = format[j];
        // "%%" is settled before an argument is fetched, so it uses none up.
        if (conversion == '%') {
            result.push_back('%');
        } else if (const MessageArgument* arg = argument()) {
            if (conversion == 's') {
                result.append(arg->isNumber ? std::to_string(arg->number) : arg->text);
            } else if (conversion == 'c') {
                result.push_back(arg->isNumber ? static_cast<char>(arg->number)
                                               : (arg->text.empty() ? ' ' : arg->text[0]));
            } else if (conversion == 'd' || conversion == 'u') {
                result.append(arg->isNumber ? std::to_string(arg->number) : arg->text);
            } else {
                // An unknown conversion is copied unchanged, yet its argument is already consumed:
                // the next placeholder takes the following one.
                result.append(format.substr(i, j - i + 1));
            }
        }
        i = j;
    }
    return result;
}

int ShowSetupMessage(SetupSession& session, platform::DialogWindow* owner, int messageId,
                     unsigned style, const std::vector<MessageArgument>& args) {
    const std::string text = FormatSetupText(resources::SetupString(messageId), args);
    if (owner) {
        return session.services.boxes.showOwnedBy(*owner, text, "Setup", style);
    }
    return session.services.boxes.show(false, text, "Setup", style);
}

void CenterDialog(SetupSession& session, platform::DialogWindow& dialog, bool beep) {
    const platform::PixelSize screen = dialog.screenSize();
    const platform::PixelSize size = dialog.frameSize();
    // On a 1024 by 768 screen a 400 by 240 dialog goes to 624 / 2 = 312 across and 528 / 3 = 176
    // down.
    dialog.moveTo((screen.width - size.width) / 2, (screen.height - size.height) / 3);
    dialog.setCaption(session.inf.GetAppName());
    if (beep) {
        session.services.boxes.beep();
    }
}

}  // namespace setup
