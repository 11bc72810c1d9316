/*
 * Supplies the about page's wording and the two build-time strings it is completed with.
 * AboutLines builds a fresh list on each call and fills the address and the author into its
 * closing lines.
 */
#include "ui/abouttext.h"

// The header's extern declarations give these const pointers external linkage; without that
// include they would be private to this file and other users would not link.
const char* const kContactAddress = ZELTO_CONTACT_ADDRESS;
const char* const kAuthor = ZELTO_AUTHOR;

QStringList AboutLines() {
    // Adjacent literals join into one entry, so only a comma ends a line.
    return {
        "",
        "Örnek sözlüğün verileri FreeDict projesinin (freedict.org) İngilizce-Türkçe "
        "sözlüğünden, Debian'ın dict-freedict-eng-tur paketi aracılığıyla alınmıştır.",
        "Bu programın amacı, bu verilere daha iyi bir arayüz sunmaktır.",
        "",
        "Bu uygulama ile :",
        "",
        "- Shift+Alt+F9 tuşlarına basarak başka bir uygulamadan seçtiğiniz metnin sözlük "
        "karşılığını bulabilirsiniz. Özellikle ",
        "kelime işlemci biçimindeki kitapları okurken bilmediğiniz bir kelimeyi seçip "
        "Shift+Alt+F9 tuşlarına basmanız yeterlidir.",
        "",
        "- Gelişmiş arama özelliği olarak Grid (bilgi listesi) üzerinden de arama "
        "yapabilirsiniz.",
        "",
        "- Programın kapat tuşuna bastığınızda veya küçült tuşuna bastığınızda saatin olduğu "
        "yerde (tray icon) bir simge ",
        "haline gelir. Programı kapatmak için bu simgeye sağ tıklayıp \"Çıkış\" menüsünü "
        "seçin.",
        "",
        QString("Yeni özellik isteklerinizi %1 adresine e-posta ile gönderebilirsiniz.")
            .arg(kContactAddress),
        "",
        QString("Keyifli kullanımlar dileriz. - %1").arg(kAuthor),
    };
}
