import QtQuick
import QtQuick.Window

Window {
    title: "Brinvale"
    width: 1360
    height: 860
    minimumWidth: 1000
    minimumHeight: 640
    visible: true
    color: "#0b0b0f"
}
