"""Writes a workbook as JSON, read with openpyxl as an independent reader:
dump_workbook.py <workbook> <output>. The output appears complete in one step; a failure
gives {"error": traceback}.

{"sheets": [{"name", "rows": [[{"value", "type", "format"}, ...], ...],
             "columns": [{"min", "max", "width", "format"}, ...],
             "ignored_errors": [{attribute: value, ...}, ...]}],
 "comma_numbers": ["part: element attribute=value", ...]}

comma_numbers lists the XML attributes, in any part of the file, that hold a number written
with a decimal comma ("13,7109375"): Excel's XML always has a decimal point.

dump_workbook.py <workbook> <output> libreoffice: the first sheet's cell texts as a second
reader, LibreOffice, sees them: {"rows": [[text, ...], ...]}.

dump_workbook.py <workbook> <output> read_only: what openpyxl's read-only mode, the one pandas
uses, makes of each sheet: {"sheets": [{"dimension", "row_widths": [cells in a row, ...]}]},
row_widths holding each distinct width once.

Texts are decoded the way Excel reads them: "_xHHHH_" stands for one character.
"""
import csv
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import traceback
import xml.etree.ElementTree as ElementTree
import zipfile

import openpyxl

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")
COMMA_NUMBER = re.compile(r"^-?[0-9]+,[0-9]+$")


def excel_text(value):
    if isinstance(value, str):
        return ESCAPE.sub(lambda match: chr(int(match.group(1), 16)), value)
    return value


def ignored_errors(archive, index):
    root = ElementTree.fromstring(archive.read(f"xl/worksheets/sheet{index}.xml"))
    return [dict(element.attrib) for element in root.iter(MAIN + "ignoredError")]


def comma_numbers(archive):
    found = []
    for name in archive.namelist():
        if not name.endswith((".xml", ".rels")):
            continue
        for element in ElementTree.fromstring(archive.read(name)).iter():
            found += [f"{name}: {element.tag} {key}={value}" for key, value in element.attrib.items()
                      if COMMA_NUMBER.match(value)]
    return found


def main(path):
    workbook = openpyxl.load_workbook(path)
    sheets = []
    with zipfile.ZipFile(path) as archive:
        for index, sheet in enumerate(workbook.worksheets, start=1):
            rows = [[{"value": excel_text(cell.value), "type": cell.data_type, "format": cell.number_format}
                     for cell in row] for row in sheet.iter_rows()]
            columns = [{"min": dimension.min, "max": dimension.max, "width": dimension.width,
                        "format": dimension.number_format}
                       for dimension in sorted(sheet.column_dimensions.values(), key=lambda d: d.min)]
            sheets.append({"name": sheet.title, "rows": rows, "columns": columns,
                           "ignored_errors": ignored_errors(archive, index)})
        commas = comma_numbers(archive)
    return {"sheets": sheets, "comma_numbers": commas}


def libreoffice_rows(path):
    """Converted to CSV (comma, double quote, UTF-8) headless, with a profile of its own so that
    runs in parallel do not meet."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["/usr/bin/soffice", "-env:UserInstallation=" + pathlib.Path(work, "profile").as_uri(),
                        "--headless", "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                        "--outdir", work, path], check=True, capture_output=True, timeout=300)
        with open(os.path.join(work, pathlib.Path(path).stem + ".csv"), encoding="utf-8", newline="") as text:
            return {"rows": list(csv.reader(text))}


def read_only_rows(path):
    """The read-only mode trusts the size that a sheet declares and fills every row to it."""
    workbook = openpyxl.load_workbook(path, read_only=True)
    try:
        return {"sheets": [{"dimension": sheet.calculate_dimension(),
                            "row_widths": sorted({len(row) for row in sheet.iter_rows()})}
                           for sheet in workbook.worksheets]}
    finally:
        workbook.close()


def unix_path(path):
    """Tests under Wine name files by drive letter: Z: is the Unix root, C: the prefix's drive_c."""
    match = re.match(r"^([A-Za-z]):[\\/](.*)$", path)
    if not match:
        return path
    drive, rest = match.group(1).lower(), match.group(2).replace("\\", "/")
    if drive == "z":
        return "/" + rest
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    return os.path.join(prefix, "drive_" + drive, rest)


if __name__ == "__main__":
    output = unix_path(sys.argv[2])
    try:
        reader = {"libreoffice": libreoffice_rows, "read_only": read_only_rows}.get(
            sys.argv[3] if len(sys.argv) > 3 else None, main)
        answer = reader(unix_path(sys.argv[1]))
    except Exception:
        answer = {"error": traceback.format_exc()}
    with open(output + ".part", "w") as part:
        json.dump(answer, part)
    os.replace(output + ".part", output)
