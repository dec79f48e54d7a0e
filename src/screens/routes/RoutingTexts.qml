// SPDX-License-Identifier: MIT
import QtQml
import Halvex

// The texts of the routing rules screen, English or Russian by the UI
// language.
QtObject {
    readonly property bool ru: L10n.languageCode === "ru"

    readonly property string title: ru ? "Правила маршрутизации" : "Routing Rules"
    readonly property string categoriesTab: ru ? "Категории" : "Categories"
    readonly property string personalTab: ru ? "Персональные" : "Personal"
    readonly property string refresh: ru ? "Обновить" : "Refresh"
    readonly property string counterLabel: ru ? "правил активно" : "rules active"
    readonly property string noCategories: ru
        ? "Пока нет категорий. Подключитесь к серверу, чтобы загрузить политику."
        : "No categories yet. Connect to the server to load the policy bundle."
    readonly property string clearOverride: ru ? "Сбросить переопределение" : "Clear override"
    readonly property string toggleFailed: ru ? "Не удалось переключить" : "Toggle failed"
    readonly property string domainHint: "example.com"
    readonly property string add: ru ? "Добавить" : "Add"
    readonly property string noPersonal: ru
        ? "Нет персональных правил. Добавьте домен выше, чтобы задать bypass / tunnel / block вручную."
        : "No personal rules. Add a domain above to set a manual bypass / tunnel / block override."

    function reason(code) {
        if (code === "not_started")
            return ru ? "Туннель не запущен — подключитесь, чтобы подгрузить политику."
                      : "Tunnel is not running — connect to load the policy bundle."
        if (code === "no_url")
            return ru ? "Адрес политики не настроен для этого сервера." : "This server has no policy URL configured."
        return ru ? "Подписка на политику неактивна." : "Policy subscription is inactive."
    }

    function rules(count) {
        return PolicyPresentation.rulesText(count, ru)
    }

    function addFailed(code) {
        if (code === "duplicate")
            return ru ? "Этот домен уже в списке" : "Domain already in the list"
        if (code === "domain_required")
            return ru ? "Введите домен" : "Enter a domain"
        return (ru ? "Не удалось добавить: " : "Add failed: ") + code
    }
}
