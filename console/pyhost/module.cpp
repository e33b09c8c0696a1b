// tarnvel_pyhost: the interpreter host as an extension module of python3,
// so that runs go at the speed of the platform's own interpreter (its
// executable is built with optimisations that its shared library lacks).
// The app starts it as
//   python3 -E -s -P -S -B -X utf8 -c BOOT MODULE_FOLDER [PACKAGE_FOLDER...]
// where BOOT imports this module from MODULE_FOLDER and exits with main().
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "console/pyhost/CPyHost.h"

namespace {

// The arguments after the module's folder, as strings.
std::optional<std::vector<std::string>> packageFolders(PyObject* argv)
{
    if (!argv || !PyList_Check(argv) || PyList_GET_SIZE(argv) <= 2)
        return std::nullopt;
    std::vector<std::string> folders;
    for (Py_ssize_t i = 2; i < PyList_GET_SIZE(argv); ++i) {
        PyObject* bytes = nullptr;
        if (!PyUnicode_FSConverter(PyList_GET_ITEM(argv, i), &bytes))
            return std::nullopt;
        folders.emplace_back(PyBytes_AS_STRING(bytes), size_t(PyBytes_GET_SIZE(bytes)));
        Py_DECREF(bytes);
    }
    return folders;
}

PyObject* hostMain(PyObject*, PyObject*)
{
    PyObject* argv = PySys_GetObject("argv"); // borrowed
    std::optional<std::vector<std::string>> folders = packageFolders(argv);
    PyErr_Clear();
    // A run sees what the linked host gave it: no arguments, and a search
    // path without the module's folder.
    PyObject* path = PySys_GetObject("path"); // borrowed
    if (path && PyList_Check(path) && PyList_GET_SIZE(path) > 0 && argv && PyList_Check(argv)
        && PyList_GET_SIZE(argv) > 1 && PyObject_RichCompareBool(PyList_GET_ITEM(path, 0), PyList_GET_ITEM(argv, 1), Py_EQ) == 1
        && PySequence_DelItem(path, 0) != 0)
        return nullptr;
    PyObject* emptyArgv = Py_BuildValue("[s]", "");
    if (!emptyArgv || PySys_SetObject("argv", emptyArgv) != 0) {
        Py_XDECREF(emptyArgv);
        return nullptr;
    }
    Py_DECREF(emptyArgv);
    // Nor is the host among its modules (this call holds the module).
    if (PyDict_DelItemString(PyImport_GetModuleDict(), "tarnvel_pyhost") != 0)
        PyErr_Clear();
    // Lives as long as the process (see main.cpp).
    static CPyHost* const host = new CPyHost(std::move(folders), false);
    return PyLong_FromLong(host->exec());
}

PyMethodDef g_methods[] = {
    {"main", hostMain, METH_NOARGS, "Serves one run of the app; returns the exit status."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "tarnvel_pyhost", nullptr, -1, g_methods, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyMODINIT_FUNC PyInit_tarnvel_pyhost()
{
    return PyModule_Create(&g_module);
}
