#include "QuillaryUI/Localisation/LanguageTables.hpp"

namespace quillary::ui {
namespace {

TextTable germanTable() {
    return {
        {"Back", "Zurück"},
        {"Clear text", "Text löschen"},
        {"Clear", "Löschen"},
        {"Undo", "Widerrufen"},
        {"On", "Ein"},
        {"Off", "Aus"},
        {"Loading your library…", "Deine Bibliothek wird geladen …"},
        {"Loading your library… (%lld / %lld)", "Deine Bibliothek wird geladen … (%lld / %lld)"},
        {"All episodes", "Alle Folgen"},
        {"Last N", "Letzte N"},
        {"Since date", "Seit Datum"},
        {"Only new from now", "Nur neue ab jetzt"},
        {"Last", "Letzte"},
        {"Since", "Seit"},
        {"%lld episodes", "%lld Folgen"},
        {"Done", "Fertig"},
        {"Transcribing", "Transkribiert"},
        {"Downloading", "Lädt"},
        {"Queued", "Eingereiht"},
        {"Pending", "Ausstehend"},
        {"Downloaded", "Geladen"},
        {"Failed", "Fehlgeschlagen"},
        {"Deferred", "Zurückgestellt"},
        {"Skipped", "Übersprungen"},
        {"Paused", "Pausiert"},
        {"Stale", "Veraltet"},
        {"Deleted", "Gelöscht"},
        {"Other", "Andere"},
        {"Library", "Bibliothek"},
        {"Watchlist", "Merkliste"},
        {"Shows", "Sendungen"},
        {"Queue", "Warteschlange"},
        {"Add", "Hinzufügen"},
        {"Status", "Status"},
        {"Help", "Hilfe"},
        {"Settings", "Einstellungen"},
        {"Cancel", "Abbrechen"},
        {"Couldn't load %@", "%@ konnten nicht geladen werden"},
        {"The file was unreadable, so Quillary started with defaults instead. Your original file was saved to %@ — "
         "check the log for details.",
         "Die Datei war nicht lesbar, darum hat Quillary mit den Standardwerten gestartet. Deine ursprüngliche Datei "
         "wurde als %@ gesichert — Einzelheiten stehen im Protokoll."},
        {"your subscriptions", "Deine Abos"},
        {"your settings", "Deine Einstellungen"},
        {"Instagram account needed", "Instagram-Konto nötig"},
        {"Connect an Instagram account to fetch this profile.",
         "Verbinde ein Instagram-Konto, um dieses Profil abzurufen."},
        {"No Instagram account", "Kein Instagram-Konto"},
        {"Couldn't refresh", "Aktualisierung fehlgeschlagen"},
        {"Couldn't refresh \"%@\". Check the log for details.",
         "„%@“ konnte nicht aktualisiert werden. Einzelheiten stehen im Protokoll."},
        {"Refreshed", "Aktualisiert"},
        {"%lld sources updated · %lld new episodes", "%lld Quellen aktualisiert · %lld neue Folgen"},
        {"Your followed shows could not be read. Check the log for details.",
         "Deine gefolgten Sendungen konnten nicht gelesen werden. Einzelheiten stehen im Protokoll."},
    };
}

}  // namespace

const LanguageTables& LanguageTables::shipped() {
    static const LanguageTables tables{{{"de", germanTable()}, {"en", TextTable{}}}};
    return tables;
}

}  // namespace quillary::ui
