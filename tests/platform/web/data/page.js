// Loaded by page.html through a relative address, so it runs only when the base address resolves.
function answer() {
    return "success";
}

function greeting() {
    return document.getElementById("greeting").textContent;
}

// Sends a command to the app the way the bundle pages do: by starting a navigation.
function sendCommand(command) {
    window.location.href = "command://" + encodeURIComponent(command);
    return "sent";
}
