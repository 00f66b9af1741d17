"""design(text) against the program's own JSON, for every example and for failures.

The built program is run on each design file with --format json; design()
on the same text must give the same document: the same keys in the same
order and the same numbers bit for bit (compared through json.dumps, which
writes each float by repr, so that -0.0 and 0.0 differ). A file the program
refuses, or a design it cannot verify, must raise the exception of its exit
status with the program's own message.
"""
import json
import subprocess

import pytest

import aircraft_lqr
from references import EXAMPLES, EXECUTABLE


def run_program(path):
    return subprocess.run([EXECUTABLE, str(path), '--format', 'json'], capture_output=True,
                          text=True)


@pytest.mark.parametrize('path', sorted(EXAMPLES.glob('*.toml')), ids=lambda p: p.stem)
def test_design_gives_the_json_of_the_program(path):
    run = run_program(path)
    assert run.returncode == 0, run.stderr
    ours = aircraft_lqr.design(path.read_text(encoding='utf-8'), source=str(path))
    assert json.dumps(ours) == json.dumps(json.loads(run.stdout))


def test_every_example_is_compared():
    assert len(list(EXAMPLES.glob('*.toml'))) >= 14


BROKEN_FILES = [
    pytest.param('[plant]\nA = [[0, 1]]\nB = [[0], [1]]\n', aircraft_lqr.DesignFileError, 2,
                 id='a_that_is_not_square'),
    pytest.param('[plant\nA = 1\n', aircraft_lqr.DesignFileError, 2, id='toml_syntax'),
    pytest.param('[plant]\nA = [[1, 0], [0, -1]]\nB = [[0], [1]]\n[weights]\nQ = [[1, 0], [0, 1]]\n'
                 'R = [[1]]\n[simulation]\nx0 = [1, 0]\nstep = 0.01\nduration = 1\n',
                 aircraft_lqr.DesignError, 1, id='not_stabilisable'),
    pytest.param('[plant]\nA = [[0, 1], [0, 0]]\nB = [[0], [1]]\n[weights]\nQ = [[1, 0], [0, 1]]\n'
                 'R = [[-1]]\n[simulation]\nx0 = [1, 0]\nstep = 0.01\nduration = 1\n',
                 aircraft_lqr.DesignFileError, 2, id='r_not_positive_definite'),
]


@pytest.mark.parametrize('text, error, status', BROKEN_FILES)
def test_a_failure_raises_with_the_program_s_status_and_message(tmp_path, text, error, status):
    path = tmp_path / 'plant.toml'
    path.write_text(text, encoding='utf-8')
    run = run_program(path)
    assert run.returncode == status and run.stdout == ''
    with pytest.raises(error) as raised:
        aircraft_lqr.design(text, source=str(path))
    assert raised.value.status == status
    assert isinstance(raised.value, ValueError)
    assert run.stderr == 'aircraft_lqr: %s\n' % raised.value


def test_the_source_names_the_text_in_the_messages():
    with pytest.raises(aircraft_lqr.DesignFileError, match=r'^<string>: '):
        aircraft_lqr.design('[weights]\n')
    with pytest.raises(aircraft_lqr.DesignFileError, match=r'^mass\.toml: '):
        aircraft_lqr.design('[weights]\n', source='mass.toml')
