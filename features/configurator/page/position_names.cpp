/*
 * Turns kinds, sides and shutter settings into words in the language of the S passed in. Each
 * function is a plain lookup without state, and text it does not recognise falls to a default
 * instead of an error. PositionPricer builds the names of its extension and drive lines from these
 * words, so a change here also changes the names of priced lines.
 */
#include "features/configurator/page/position_names.h"

namespace tesmaro {

// The kind is compared as exact, case-sensitive text, so "Door" would be labelled as a window.
QString autoPositionName(const S &s, const QString &kind, const Design &design) {
    QString label;
    if (kind == QLatin1String("door")) {
        label = s.door();
    } else if (kind == QLatin1String("balcony_door")) {
        label = s.balconyDoor();
    } else if (kind == QLatin1String("sliding")) {
        label = s.sliding();
    } else if (kind == QLatin1String("fixed")) {
        label = s.fixedWindow();
    } else if (kind == QLatin1String("shutter")) {
        label = s.t(QStringLiteral("Roletë"), QStringLiteral("Roller shutter"), QStringLiteral("Roletna"));
    } else {
        label = s.window();
    }
    // Leaves are counted, not divisions: a design split once into two leaves shows 2. With one
    // leaf or none the kind's label stands alone.
    const auto count = design.leaves().size();
    if (count < 2) return label;
    return label + QStringLiteral(" · ") + QString::number(count) + QLatin1Char(' ') + s.fieldsShort();
}

QString extensionSide(const S &s, const QString &side) {
    if (side == QLatin1String("bottom")) {
        return s.t(QStringLiteral("poshtë"), QStringLiteral("below"), QStringLiteral("dole"), QStringLiteral("unten"));
    }
    if (side == QLatin1String("top")) {
        return s.t(QStringLiteral("lart"), QStringLiteral("above"), QStringLiteral("gore"), QStringLiteral("oben"));
    }
    if (side == QLatin1String("left")) {
        return s.t(QStringLiteral("majtas"), QStringLiteral("left"), QStringLiteral("levo"), QStringLiteral("links"));
    }
    // The right side has no test of its own, so a misspelt side also ends here.
    return s.t(QStringLiteral("djathtas"), QStringLiteral("right"), QStringLiteral("desno"), QStringLiteral("rechts"));
}

// The switch has no default, so compilers that check enum switches can point out a drive added
// later without a name. A value outside the listed ones gives an empty string.
QString shutterDriveName(const S &s, ShutterDrive drive) {
    switch (drive) {
    case ShutterDrive::strap:
        return s.t(QStringLiteral("Me shirit (manual)"), QStringLiteral("Strap (manual)"),
                   QStringLiteral("Traka (ručno)"), QStringLiteral("Gurtband (manuell)"));
    case ShutterDrive::motor:
        return s.t(QStringLiteral("Motor me ndërprerës"), QStringLiteral("Motor with wall switch"),
                   QStringLiteral("Motor sa prekidačem"), QStringLiteral("Motor mit Schalter"));
    case ShutterDrive::remote:
        return s.t(QStringLiteral("Motor me telekomandë"), QStringLiteral("Motor with remote control"),
                   QStringLiteral("Motor sa daljinskim"), QStringLiteral("Motor mit Funkfernbedienung"));
    }
    return {};
}

// Built like shutterDriveName: a new mount needs its own case, or its name comes out empty.
QString shutterMountName(const S &s, ShutterMount mount) {
    switch (mount) {
    case ShutterMount::top:
        return s.t(QStringLiteral("Mbi dritare (kasetë)"), QStringLiteral("On the window (top box)"),
                   QStringLiteral("Na prozoru (kutija)"), QStringLiteral("Aufsatzrollladen"));
    case ShutterMount::facade:
        return s.t(QStringLiteral("E jashtme (kutia para murit)"), QStringLiteral("Facade (box in front of the wall)"),
                   QStringLiteral("Spoljna (kutija ispred zida)"), QStringLiteral("Vorbaurollladen"));
    case ShutterMount::wall:
        return s.t(QStringLiteral("E integruar në mur"), QStringLiteral("Built into the wall"),
                   QStringLiteral("Ugradna u zid"), QStringLiteral("Unterputzrollladen"));
    }
    return {};
}

} // namespace tesmaro
