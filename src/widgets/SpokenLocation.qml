// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// Where the tunnel goes, in words a screen reader says well: "Germany,
// Frankfurt" rather than the chips' "DE · Frankfurt"; the server's address
// (host and port) when the catalogue does not know it.
QtObject {
    // A location path (account.locationPathForHost) or null.
    property var location: null
    property string server
    readonly property string text: {
        const code = location ? location.countryCode || "" : ""
        if (code.length === 0)
            return server
        const country = CountryNames.displayName(code)
        const city = location.cityName || ""
        return city.length > 0 ? country + ", " + city : country
    }
}
