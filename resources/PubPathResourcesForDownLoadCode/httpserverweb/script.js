// The transfer page: opening entries, deleting, new folders and uploads.
// Entry names reach these functions percent-encoded.

function requestfile(path) {
  window.location.href = path;
}

function pageText(name) {
  return document.body.dataset[name] || "";
}

function reloadFolder() {
  window.location.href = window.location.pathname;
}

// A refusal may come with a sentence for the person (plain text).
function postForm(form) {
  return fetch(form.getAttribute("action"), { method: "POST", body: new FormData(form), credentials: "same-origin" })
    .then(function (response) {
      if (response.ok) { reloadFolder(); return; }
      return response.text().then(function (text) { alert(text || pageText("uploadfailed")); });
    })
    .catch(function () { alert(pageText("uploadfailed")); });
}

function doDelete(encodedName) {
  var name = decodeURIComponent(encodedName);
  if (!window.confirm(pageText("deleteconfirm") + "\n" + name)) return;
  document.getElementById("useforchangevalueresult").value = name;
  postForm(document.getElementById("usefordeletefile"));
}

function prom() {
  var name = window.prompt(pageText("newfolder"), "");
  if (!name) return;
  document.getElementById("usetochangevalue").value = name;
  postForm(document.getElementById("useforcreatefile"));
}

document.addEventListener("DOMContentLoaded", function () {
  var form = document.getElementById("uploadform");
  if (!form) return;
  var fileInput = document.getElementById("uploadfile");
  var nameInput = document.getElementById("uploadname");
  var progress = document.getElementById("uploadprogress");
  var state = document.getElementById("uploadstate");
  var chooseText = document.getElementById("choosetext");

  fileInput.addEventListener("change", function () {
    var file = fileInput.files[0];
    nameInput.value = file ? file.name : "";
    chooseText.textContent = file ? file.name : pageText("choosefile");
  });

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var file = fileInput.files[0];
    if (!file) { fileInput.click(); return; }
    nameInput.value = file.name;
    // The "name" field comes before the file: the server names the upload by it.
    var data = new FormData();
    data.append("name", file.name);
    data.append("file", file, file.name);
    var request = new XMLHttpRequest();
    request.open("POST", form.getAttribute("action"));
    progress.hidden = false;
    progress.value = 0;
    state.textContent = pageText("uploading");
    request.upload.onprogress = function (e) {
      if (e.lengthComputable) progress.value = Math.floor(100 * e.loaded / e.total);
    };
    request.onload = function () {
      if (request.status === 200) { reloadFolder(); return; }
      progress.hidden = true;
      state.textContent = pageText("uploadfailed") + (request.responseText ? ": " + request.responseText : " (" + request.status + ")");
    };
    request.onerror = function () {
      progress.hidden = true;
      state.textContent = pageText("uploadfailed");
    };
    request.send(data);
  });
});
