#pragma once

class QTranslator;

namespace kavoret {

// Qt's own texts (the buttons of message and input boxes, the print dialog)
// in Japanese, as every other text of the program is, whatever the
// computer's locale: Qt's Japanese translations from the folder Qt keeps
// them in, loaded into the translator and installed in the application. The
// translator must outlive its use. false when the translations are missing
// (Qt then speaks English).
bool installQtJapanese(QTranslator& translator);

} // namespace kavoret
