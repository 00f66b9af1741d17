"""The documentation runs as written: every Python example of docs/python.md, each on its own,
with the output that the text block after it shows; the examples of the docstrings as
doctests; and help() shows each function's signature and numpy-style sections."""
import contextlib
import doctest
import inspect
import io
import pydoc
import re
import textwrap

import pytest

import aircraft_lqr
from references import SOURCE

FENCE = re.compile(r'^( *)```(\w+)\n(.*?)^\1```\n', re.MULTILINE | re.DOTALL)


def page_examples():
    """(code, expected output or None) of each python block, in page order."""
    blocks = [(m.group(2), textwrap.dedent(m.group(3)), m.end(), m.start())
              for m in FENCE.finditer((SOURCE / 'docs/python.md').read_text(encoding='utf-8'))]
    examples = []
    for k, (language, body, end, _) in enumerate(blocks):
        if language != 'python':
            continue
        following = blocks[k + 1] if k + 1 < len(blocks) else None
        shown = following[1] if following and following[0] == 'text' and \
            following[3] - end <= 1 else None
        examples.append(pytest.param(body, shown, id='example_%d' % len(examples)))
    return examples


def test_the_page_has_its_examples():
    assert len(page_examples()) >= 9


@pytest.mark.parametrize('code, shown', page_examples())
def test_an_example_of_the_page_runs_as_written(code, shown):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, 'docs/python.md', 'exec'), {'__name__': '__main__'})
    assert shown is not None, 'an example without its output'
    assert out.getvalue() == shown


def test_the_docstring_examples_run_as_doctests():
    result = doctest.testmod(aircraft_lqr, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert result.attempted >= 30 and result.failed == 0


FUNCTIONS = {
    'lqr': '(A, B, Q, R, N=None, *, full_output=False)',
    'dlqr': '(A, B, Q, R, N=None, *, full_output=False)',
    'lqe': '(A, G, C, QN, RN, NN=None, *, full_output=False)',
    'dlqe': '(A, G, C, QN, RN, NN=None, *, full_output=False)',
    'c2d': '(A, B, dt)',
    'margins': '(A, B, K, dt=0)',
    'damp': '(A, dt=0)',
    'design': "(text, source='<string>')",
}


@pytest.mark.parametrize('name, signature', FUNCTIONS.items())
def test_help_reads_like_python_control(name, signature):
    function = getattr(aircraft_lqr, name)
    assert str(inspect.signature(function)) == signature
    text = pydoc.render_doc(function, renderer=pydoc.plaintext)
    assert name + signature in text
    for section in ['Parameters', 'Returns', 'Raises', 'Examples']:
        assert re.search(r'^\s*%s\n\s*%s$' % (section, '-' * len(section)), text, re.MULTILINE)
    # Every parameter of the signature is described.
    for parameter in inspect.signature(function).parameters:
        assert re.search(r'^\s*(\w+, )*%s(, \w+)* :' % parameter, function.__doc__,
                         re.MULTILINE), parameter


def test_the_module_and_its_exceptions_are_documented():
    assert 'Functions\n---------' in aircraft_lqr.__doc__
    for name in FUNCTIONS:
        assert name in aircraft_lqr.__doc__
    for error in [aircraft_lqr.DesignError, aircraft_lqr.DesignFileError]:
        assert issubclass(error, ValueError) and 'status : int' in error.__doc__
